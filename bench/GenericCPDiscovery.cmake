# The discovery benchmark drives the scripted fake device of the tests.
target_sources(bench_GenericCPDiscovery PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/FakeDevice.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/PeerProcess.cpp)
target_include_directories(bench_GenericCPDiscovery PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_GenericCPDiscovery PRIVATE ONDEX_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
