#ifndef QUORVEL_EXPORT_HPP_
#define QUORVEL_EXPORT_HPP_

/// \file
/// \brief `QUORVEL_API`, the mark of what the library exports.
///
/// Macros only: nothing here runs, throws or holds state, so nothing here concerns threads.
///
/// The shared library is built with hidden visibility: only a class or free function declared
/// with `QUORVEL_API` can be linked by a program. Inline functions and templates need no mark.
/// On Windows the library is static unless built with `QUORVEL_SHARED` defined (the CMake target
/// then passes it on to its users), which switches to `dllexport` inside the library and
/// `dllimport` outside it.

/// \namespace Quorvel
/// \brief Everything the library declares: the map's records, its tags' data, layout, checks
/// and extraction (see quorvel/quorvel.hpp).

#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(QUORVEL_SHARED)
#if defined(QUORVEL_BUILDING_LIBRARY)
#define QUORVEL_API __declspec(dllexport)
#else
#define QUORVEL_API __declspec(dllimport)
#endif
#else
#define QUORVEL_API
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define QUORVEL_API __attribute__((visibility("default")))
#else
#define QUORVEL_API
#endif

#endif  // QUORVEL_EXPORT_HPP_
