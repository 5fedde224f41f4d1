#include "FftwPlanCache.h"

#include <fftw3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace
{
// FFTW's planner is not reentrant.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::filesystem::path wisdomFile()
{
    std::filesystem::path configFolder;

    if (const char* xdg = std::getenv ("XDG_CONFIG_HOME"); xdg != nullptr && std::filesystem::path (xdg).is_absolute())
        configFolder = xdg;
    else if (const char* home = std::getenv ("HOME"); home != nullptr && std::filesystem::path (home).is_absolute())
        configFolder = std::filesystem::path (home) / ".config";
    else
        return {};

    return configFolder / "halvex" / "QUORAL" / "fftw-wisdom";
}

void importWisdom()
{
    const auto file = wisdomFile();

    // A missing or damaged file only means planning from scratch.
    if (! file.empty())
        fftwf_import_wisdom_from_filename (file.c_str());
}

void exportWisdom()
{
    const auto file = wisdomFile();

    if (file.empty())
        return;

    std::error_code error;
    std::filesystem::create_directories (file.parent_path(), error);

    // Written next to the file under a name of this process, then renamed over it in one step.
    auto temporary = file;
    temporary += std::to_string (::getpid());
    temporary += ".tmp";

    if (fftwf_export_wisdom_to_filename (temporary.c_str()) != 0)
        std::filesystem::rename (temporary, file, error);

    std::filesystem::remove (temporary, error);
}

FftwPlanCache::Plans makePlans (int fftSize, FftPlanning planning)
{
    // Planning arrays from FFTW's allocator, so that the plans run on the instances' arrays from
    // the same allocator; measuring overwrites them, and nothing keeps them afterwards.
    float* const frame = fftwf_alloc_real (static_cast<std::size_t> (fftSize));
    fftwf_complex* const bins = fftwf_alloc_complex (static_cast<std::size_t> (fftSize / 2 + 1));

    FftwPlanCache::Plans plans;

    if (frame != nullptr && bins != nullptr)
    {
        if (planning == FftPlanning::measured)
        {
            plans.forward = fftwf_plan_dft_r2c_1d (fftSize, frame, bins, FFTW_MEASURE);
            plans.inverse = fftwf_plan_dft_c2r_1d (fftSize, bins, frame, FFTW_MEASURE);
        }
        else
        {
            // FFTW hands a less patient request the plan its wisdom holds for the problem, which
            // would make an estimated plan the measured one: the wisdom steps aside meanwhile.
            char* const wisdom = fftwf_export_wisdom_to_string();
            fftwf_forget_wisdom();
            plans.forward = fftwf_plan_dft_r2c_1d (fftSize, frame, bins, FFTW_ESTIMATE);
            plans.inverse = fftwf_plan_dft_c2r_1d (fftSize, bins, frame, FFTW_ESTIMATE);

            if (wisdom != nullptr)
            {
                fftwf_import_wisdom_from_string (wisdom);
                std::free (wisdom);
            }
        }
    }

    fftwf_free (bins);
    fftwf_free (frame);

    if (plans.forward == nullptr || plans.inverse == nullptr)
    {
        if (plans.forward != nullptr)
            fftwf_destroy_plan (plans.forward);

        if (plans.inverse != nullptr)
            fftwf_destroy_plan (plans.inverse);

        throw std::bad_alloc();
    }

    return plans;
}
} // namespace

FftwPlanCache::Plans FftwPlanCache::plansFor (int fftSize, FftPlanning planning)
{
    // Never destroyed: instances may outlive any static, and a plan costs a few kilobytes.
    static auto& cache = *new std::map<std::pair<int, FftPlanning>, Plans>();
    static bool wisdomImported = false;

    const std::scoped_lock lock (plannerMutex());
    const auto key = std::make_pair (fftSize, planning);

    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    if (planning == FftPlanning::measured && ! wisdomImported)
    {
        importWisdom();
        wisdomImported = true;
    }

    const auto plans = makePlans (fftSize, planning);
    cache.emplace (key, plans);

    if (planning == FftPlanning::measured)
        exportWisdom();

    return plans;
}
