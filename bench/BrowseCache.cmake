# Reads through the test support's fake device and minidlna launcher, so it is
# built only with the tests (ONDEX_TESTS).
if(TARGET ondex_test_support)
  target_link_libraries(bench_BrowseCache PRIVATE ondex_test_support)
  target_compile_definitions(bench_BrowseCache PRIVATE ONDEX_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
else()
  message(STATUS "bench_BrowseCache left out: it needs the tests (ONDEX_TESTS) for its peers")
  set_target_properties(bench_BrowseCache PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
