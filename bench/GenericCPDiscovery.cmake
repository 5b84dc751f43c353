# The discovery benchmark drives the scripted fake device of the tests.
target_sources(bench_GenericCPDiscovery PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/FakeDevice.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/PeerProcess.cpp)
target_include_directories(bench_GenericCPDiscovery PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(bench_GenericCPDiscovery PRIVATE ONDEX_TESTS_DIR="${CMAKE_SOURCE_DIR}/tests")
