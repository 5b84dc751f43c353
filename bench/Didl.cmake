# The comparison parser, linked into this benchmark only.
find_package(pugixml REQUIRED)
target_link_libraries(bench_Didl PRIVATE pugixml::pugixml)
