/*
 * Checks the settings file lock in several ways: where its file lies and who may write there,
 * exclusion between locks of one process (this binary's class and a second compiled copy with
 * statics of its own), filesystems whose flock is emulated or absent, waiting on a lock held by
 * another process, and falling back when no lock can be had. The other process is this test binary
 * started again with settingsLockHolderFlag and the arguments runSettingsLockHolder reads. That
 * process signals through marker files in the temporary home: it creates one once it holds the
 * lock, and it lets go once the parent creates another.
 */
#include "FlockEmulation.h"
#include "ScopedEnvironmentVariable.h"
#include "SettingsFileFixture.h"
#include "SettingsFileLock.h"
#include "SettingsFileLockOfAnotherBinary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using Text = std::optional<juce::String>;

// Keys the tests write into and read from the settings file directly, bypassing Settings.
const char* const versionKey = "QUORAL-settings-version";
const char* const showTooltipsKey = "showTooltips";
const char* const defaultHeightKey = "defaultHeight";

// Bounds every wait across processes, in both the parent and the holder, so a process that hangs
// fails the test instead of stalling it.
constexpr auto longestWaitForAProcess = std::chrono::seconds (10);

/// Another process of this test binary taking the lock of a settings file
/// (`runSettingsLockHolder`) with `flock` behaving as `emulation` says; once it has the lock, it
/// keeps it until told to let go.
class LockHolderProcess
{
public:
    // The markers get fresh names, so holders started one after another in the same home folder
    // never see one another's markers.
    LockHolderProcess (const juce::File& settingsFile, const juce::File& markerFolder,
                       FlockEmulation emulation = FlockEmulation::localDisk)
        : heldMarker (markerFolder.getNonexistentChildFile ("lock-held", {})),
          letGoMarker (markerFolder.getNonexistentChildFile ("let-go", {}))
    {
        const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        isStarted = process.start (juce::StringArray { program, settingsLockHolderFlag, settingsFile.getFullPathName(),
                                                       heldMarker.getFullPathName(), letGoMarker.getFullPathName(),
                                                       toArgument (emulation) });
    }

    ~LockHolderProcess() { finish(); }

    LockHolderProcess (const LockHolderProcess&) = delete;
    LockHolderProcess& operator= (const LockHolderProcess&) = delete;

    /// Waits until the process holds the lock (true) or has ended without it (false).
    bool waitUntilHeld()
    {
        const auto giveUp = Clock::now() + longestWaitForAProcess;

        // Ends true once the held marker appears; ends false when the holder exited first (it
        // could not take the lock) or the limit passed.
        while (isStarted && ! heldMarker.exists())
        {
            if (! process.isRunning() || Clock::now() > giveUp)
                return false;

            juce::Thread::sleep (1);
        }

        return isStarted;
    }

    // The holder polls for this file once it has the lock; a holder that never got the lock has
    // already exited.
    void letGo() const { letGoMarker.create(); }

    /// Lets go, waits for the process to end and returns its exit code: 0 when it held the lock,
    /// 1 when it could not take it.
    int finish()
    {
        // Lets go first, so a holder with the lock ends at once instead of waiting out its limit;
        // -1 means it never started or did not end within the limit.
        letGo();

        if (! isStarted || ! process.waitForProcessToFinish (static_cast<int> (std::chrono::milliseconds (longestWaitForAProcess).count())))
            return -1;

        return static_cast<int> (process.getExitCode());
    }

private:
    juce::File heldMarker;
    juce::File letGoMarker;
    juce::ChildProcess process;
    bool isStarted = false;
};

class SettingsFileLockTest : public SettingsFileFixture
{
protected:
    [[nodiscard]] juce::File homeFolder() const { return juce::File (juce::String (home.path().string())); }

    /// Whether another process takes the settings file's lock within its wait.
    [[nodiscard]] bool anotherProcessTakesTheLock (FlockEmulation emulation = FlockEmulation::localDisk) const
    {
        // When this process holds the lock, the holder's own lock constructor waits before giving
        // up, so this can take as long as that wait.
        LockHolderProcess other (settingsFile(), homeFolder(), emulation);
        return other.finish() == 0;
    }
};

} // namespace

/// Arguments: the settings file, a file to create once its lock is held, a file whose appearance
/// lets the lock go, and how `flock` behaves (`toArgument`). Returns 0 when it held the lock and
/// let go, 1 when it could not take the lock, 2 on a usage error or when it was never told to let
/// go.
int runSettingsLockHolder (const juce::StringArray& arguments)
{
    // Expects exactly the settings file, the held marker, the let-go marker and the emulation's
    // name.
    if (arguments.size() != 4)
        return 2;

    // Declared before the lock, so flock behaves as the parent chose for the whole life of the
    // lock.
    const ScopedFlockEmulation emulation (flockEmulationFromArgument (arguments[3]));
    const SettingsFileLock lock { juce::File (arguments[0]) };

    // Exit code 1 tells the parent the lock was refused; waitUntilHeld sees the process end
    // without the held marker.
    if (! lock.isHeld())
        return 1;

    // The held marker is only created once the lock is held, so waitUntilHeld returning true means
    // the lock is taken.
    if (juce::File (arguments[1]).create().failed())
        return 2;

    const juce::File letGo (arguments[2]);
    const auto giveUp = Clock::now() + longestWaitForAProcess;

    while (! letGo.exists())
    {
        if (Clock::now() > giveUp)
            return 2;

        juce::Thread::sleep (1);
    }

    // The lock is let go as it is destroyed on return.
    return 0;
}

TEST_F (SettingsFileLockTest, LockFileLiesBesideTheSettingsFileWhereOnlyTheUserCanWrite)
{
    const auto lockFile = SettingsFileLock::getLockFile (settingsFile());
    const auto folder = settingsFile().getParentDirectory();
    EXPECT_EQ (lockFile.getParentDirectory().getFullPathName(), folder.getFullPathName());
    // The settings folder does not exist yet, so the lock itself must create it.
    ASSERT_FALSE (folder.exists());

    {
        const SettingsFileLock lock (settingsFile());
        EXPECT_TRUE (lock.isHeld()) << "the settings folder is made for it";
    }

    struct stat aboutLockFile {};
    // lstat rather than stat, so a link at the lock file's name would not pass as a regular file.
    ASSERT_EQ (::lstat (lockFile.getFullPathName().toRawUTF8(), &aboutLockFile), 0) << "the lock file stays";
    EXPECT_TRUE (S_ISREG (aboutLockFile.st_mode));
    EXPECT_EQ (aboutLockFile.st_uid, ::geteuid());
    EXPECT_EQ (aboutLockFile.st_mode & 0777u, 0600u);

    struct stat aboutFolder {};
    ASSERT_EQ (::stat (lockFile.getParentDirectory().getFullPathName().toRawUTF8(), &aboutFolder), 0);
    EXPECT_EQ (aboutFolder.st_uid, ::geteuid());
    EXPECT_EQ (aboutFolder.st_mode & S_IWOTH, 0u) << "another account could take the lock's name";
}

TEST_F (SettingsFileLockTest, TwoLocksOfOneProcessExcludeEachOther)
{
    struct Case
    {
        const char* secondTakenBy;
        std::function<bool (const juce::File&)> takeAndLetGo; // whether the lock was had
    };

    // Held for the whole test, so each second lock below meets it already taken.
    const SettingsFileLock first (settingsFile());
    ASSERT_TRUE (first.isHeld());

    for (const auto& c : { Case { "this binary", [] (const juce::File& file) { return SettingsFileLock (file).isHeld(); } },
                           Case { "another binary of the plug-in",
                                  [] (const juce::File& file) { return SettingsFileLockOfAnotherBinary (file).isHeld(); } } })
    {
        SCOPED_TRACE (c.secondTakenBy);

        // On a thread of its own, as hosts construct instances on threads of their own.
        EXPECT_FALSE (std::async (std::launch::async, c.takeAndLetGo, settingsFile()).get()) << "both held the lock at once";
        // Checks that the refused second lock, once destroyed, has not freed the first for other
        // processes.
        EXPECT_FALSE (anotherProcessTakesTheLock()) << "the second lock letting go freed the first";
    }
}

TEST_F (SettingsFileLockTest, WhereTheFileSystemEmulatesOrLacksFileLocksTheProcesssOwnInstancesStillExcludeEachOther)
{
    struct Case
    {
        const char* fileSystem;
        FlockEmulation emulation;
        bool excludesOtherProcesses;
    };

    for (const auto& c : { Case { "NFS", FlockEmulation::nfsRecordLock, true },
                           Case { "NFS mounted without locks", FlockEmulation::noLocks, false } })
    {
        SCOPED_TRACE (c.fileSystem);
        const ScopedFlockEmulation emulation (c.emulation);

        {
            const SettingsFileLock first (settingsFile());
            EXPECT_TRUE (first.isHeld());
            // Only the emulation without locks reports that it leaves other processes unexcluded.
            EXPECT_EQ (first.excludesOtherProcesses(), c.excludesOtherProcesses);

            EXPECT_FALSE (std::async (std::launch::async, [] { return SettingsFileLock (settingsFile()).isHeld(); }).get())
                << "two instances of one process held it at once";
            // Another process gets the lock exactly when this one cannot exclude other processes.
            EXPECT_EQ (anotherProcessTakesTheLock (c.emulation), ! c.excludesOtherProcesses);
        }

        // Once the first lock is destroyed, a new one must be able to take it again.
        EXPECT_TRUE (SettingsFileLock (settingsFile()).isHeld()) << "it was not let go";
    }
}

TEST_F (SettingsFileLockTest, ALockHeldByAnotherProcessIsWaitedForUpToTheLimit)
{
    struct Case
    {
        const char* holder;
        std::optional<std::chrono::milliseconds> letsGoAfter;
        bool isHeld;
    };

    for (const auto& c : { Case { "lets go meanwhile", std::chrono::milliseconds (100), true },
                           Case { "keeps it", std::nullopt, false } })
    {
        SCOPED_TRACE (c.holder);
        LockHolderProcess other (settingsFile(), homeFolder());
        ASSERT_TRUE (other.waitUntilHeld());

        const auto start = Clock::now();
        // Declared after other, so its destructor waits for the letting-go thread before other is
        // destroyed.
        std::future<void> lettingGo;

        if (c.letsGoAfter.has_value())
            lettingGo = std::async (std::launch::async, [&other, delay = *c.letsGoAfter]
                                    {
                                        std::this_thread::sleep_for (delay);
                                        other.letGo();
                                    });

        const SettingsFileLock lock (settingsFile());
        const auto waited = Clock::now() - start;

        EXPECT_EQ (lock.isHeld(), c.isHeld);
        // A holder that lets go after 100 ms makes the constructor wait at least that long; one
        // that keeps the lock makes it wait the full maximumWait.
        EXPECT_GE (waited, c.letsGoAfter.value_or (SettingsFileLock::maximumWait));
    }
}

TEST_F (SettingsFileLockTest, WhereNoLockCanBeHadTheSettingsWorkAsWithoutOneAndNothingWaits)
{
    struct Case
    {
        const char* why;
        std::string configFolder; // under the home folder
        std::function<void (const juce::File& lockFile)> prepare;
        // Skipped under root, which writes into a read-only folder regardless.
        bool bindsRoot;                 // false: it rests on permissions, which root passes by
        bool showsTooltips;             // as read from the file, or by default
        juce::var defaultHeight;        // likewise
        Text defaultHeightInFileAfter;  // once the instance has set 900
    };

    const auto makeSettingsFolderReadOnly = [] (bool isReadOnly)
    {
        ::chmod (settingsFile().getParentDirectory().getFullPathName().toRawUTF8(), isReadOnly ? 0555 : 0755);
    };

    const std::vector<Entry> stored { { versionKey, 1 }, { showTooltipsKey, 0 }, { defaultHeightKey, 720 } };
    // The link's target; it must never come into being, which shows the lock did not follow the
    // link.
    const auto elsewhere = homeFolder().getChildFile ("elsewhere.lock");

    // Without a settings folder the defaults apply and nothing is stored. A read-only folder keeps
    // the stored 720 even after the change to 900. A linked lock file leaves the settings
    // writable, so 900 is stored.
    const Case cases[] {
        { "the settings folder cannot be made", "not-a-folder/config",
          [this] (const juce::File&) { ASSERT_TRUE (homeFolder().getChildFile ("not-a-folder").create().wasOk()); },
          true, true, juce::var(), std::nullopt },
        { "the settings folder is read-only", "read-only",
          [&] (const juce::File&)
          {
              writeFile (stored);
              makeSettingsFolderReadOnly (true);
          },
          false, false, 720, Text ("720") },
        { "a link has the lock file's name", "linked",
          [&] (const juce::File& lockFile)
          {
              writeFile (stored);
              ASSERT_TRUE (elsewhere.createSymbolicLink (lockFile, false));
          },
          true, false, 720, Text ("900") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);

        if (! c.bindsRoot && ::geteuid() == 0)
            continue;

        // Gives each case its own settings folder under the home folder, so no case meets
        // another's files.
        const ScopedEnvironmentVariable configHome ("XDG_CONFIG_HOME", (home.path() / c.configFolder).string());
        // Runs after the variable is set, so it prepares the lock file of this case's settings
        // folder.
        c.prepare (SettingsFileLock::getLockFile (settingsFile()));

        {
            const auto start = Clock::now();
            const SettingsFileLock lock (settingsFile());
            EXPECT_FALSE (lock.isHeld());
            // Each of these failures must be found at once instead of being waited out like a held
            // lock.
            EXPECT_LT (Clock::now() - start, SettingsFileLock::maximumWait) << "waited for a lock that cannot be had";
        }

        {
            Settings settings;
            EXPECT_EQ (static_cast<bool> (settings.showTooltips.getValue()), c.showsTooltips);
            EXPECT_EQ (settings.defaultHeight.getValue(), c.defaultHeight);

            settings.defaultHeight = 900;
            // Pending messages run while settings still exists, before its scope ends.
            dispatchPendingMessages();
        }

        // Read back through a PropertiesFile, bypassing Settings.
        EXPECT_EQ (readKey (defaultHeightKey), c.defaultHeightInFileAfter);
        EXPECT_FALSE (elsewhere.exists()) << "the lock followed a link";

        // Gives write access back so the folder can be changed again after this case.
        if (! c.bindsRoot)
            makeSettingsFolderReadOnly (false);
    }
}
