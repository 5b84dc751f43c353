#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv)
{
    // A death test's child inherits its parent's run-time folder.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild = deathTestChild || strstr(argv[i], "internal_run_death_test") != nullptr;
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork from a process that may already run threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Run-time files of the library (the print-file cache) stay in a folder
    // of this process, apart from parallel test processes.
    char pattern[] = "/tmp/ondex-run-XXXXXX";
    const char* runtime = deathTestChild ? nullptr : mkdtemp(pattern);
    if (runtime != nullptr)
        setenv("XDG_RUNTIME_DIR", runtime, 1);
    int result = RUN_ALL_TESTS();
    if (runtime != nullptr) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return result;
}
