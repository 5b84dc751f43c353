# Reads through the tests' fake device, minidlna launcher and host stack: with
# the tests built it links their support library, else it builds the support
# sources itself.
if(TARGET ondex_test_support)
  target_link_libraries(bench_BrowseCache PRIVATE ondex_test_support)
else()
  find_package(GTest REQUIRED)
  file(GLOB ONDEX_BROWSE_BENCH_SUPPORT CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
  list(FILTER ONDEX_BROWSE_BENCH_SUPPORT EXCLUDE REGEX "/TestMain\\.cpp$")
  target_sources(bench_BrowseCache PRIVATE ${ONDEX_BROWSE_BENCH_SUPPORT})
  target_include_directories(bench_BrowseCache PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_BrowseCache PRIVATE GTest::gtest GTest::gmock)
  # As the support library: the library's classes carry no type information.
  target_compile_options(bench_BrowseCache PRIVATE -fno-rtti)
  target_compile_definitions(bench_BrowseCache PRIVATE ONDEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ONDEX_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
endif()
target_compile_definitions(bench_BrowseCache PRIVATE ONDEX_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
