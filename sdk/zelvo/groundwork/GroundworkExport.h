// Marks the functions and classes libGroundwork.so exports; the library is built
// with hidden visibility, so everything not marked stays inside it.
#pragma once

#if defined(__GNUC__)
#define GW_API __attribute__((visibility("default")))
#else
#define GW_API
#endif
