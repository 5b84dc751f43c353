# Reads through the test support's fake device and minidlna launcher.
if(TARGET ondex_test_support)
  target_link_libraries(bench_BrowseCache PRIVATE ondex_test_support)
  target_compile_definitions(bench_BrowseCache PRIVATE ONDEX_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
else()
  message(WARNING "bench_BrowseCache needs the tests (ONDEX_TESTS) for its peers")
endif()
