#ifndef ZOLOG_ZOEXPORT_H
#define ZOLOG_ZOEXPORT_H

// Marks the classes and functions a host links against. The library is built
// with hidden visibility: anything not marked stays internal to it.
#if defined(__GNUC__)
#define ONDEX_API __attribute__((visibility("default")))
#else
#define ONDEX_API
#endif

#endif
