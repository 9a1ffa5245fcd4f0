// Export macro of libQZCoordinates. The library is built with hidden visibility by default;
// only declarations marked QZC_EXPORT are part of its binary interface.
#ifndef QZC_EXPORT_H
#define QZC_EXPORT_H

#if defined(_WIN32)
#if defined(QZCoordinates_EXPORTS)
#define QZC_EXPORT __declspec(dllexport)
#else
#define QZC_EXPORT __declspec(dllimport)
#endif
#else
#define QZC_EXPORT __attribute__((visibility("default")))
#endif

#endif
