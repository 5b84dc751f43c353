# Comparison parsers, linked into this benchmark only.
find_package(LibXml2 REQUIRED)
find_package(pugixml REQUIRED)
target_link_libraries(bench_Xml PRIVATE LibXml2::LibXml2 pugixml::pugixml)
