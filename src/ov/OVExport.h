#ifndef OV_OVEXPORT_H
#define OV_OVEXPORT_H

// Everything in the library is hidden unless marked with OV_EXPORT.
#if defined(_WIN32)
#if defined(OV_BUILDING_LIBRARY)
#define OV_EXPORT __declspec(dllexport)
#else
#define OV_EXPORT __declspec(dllimport)
#endif
#else
/// Marks what the shared library exports: OVWidget and Exception.
#define OV_EXPORT __attribute__((visibility("default")))
#endif

#endif
