# The SOAP benchmark drives Debian's minidlna through the tests' launcher and
# their running control point.
find_package(GTest REQUIRED)
target_sources(bench_SoapInvoke PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/MiniDlna.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/TcpClient.cpp ${CMAKE_SOURCE_DIR}/tests/support/ChainRunner.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/GenericCPTestSupport.cpp)
target_include_directories(bench_SoapInvoke PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_SoapInvoke PRIVATE GTest::gtest)
target_compile_definitions(bench_SoapInvoke PRIVATE ONDEX_TESTS_DIR="${CMAKE_SOURCE_DIR}/tests")
