#ifndef QUORVEL_RENDER_EXPORT_HPP_
#define QUORVEL_RENDER_EXPORT_HPP_

/// \file
/// \brief `QUORVEL_RENDER_API`, the mark of what the render library exports.
///
/// Macros only: nothing here runs, throws or holds state, so nothing here concerns threads.
///
/// The same rule as `QUORVEL_API` (quorvel/export.hpp), for the render library's own entities:
/// a library of its own needs a mark of its own on Windows, where each DLL exports only what it
/// defines and imports the rest.

#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(QUORVEL_SHARED)
#if defined(QUORVEL_BUILDING_RENDER)
#define QUORVEL_RENDER_API __declspec(dllexport)
#else
#define QUORVEL_RENDER_API __declspec(dllimport)
#endif
#else
#define QUORVEL_RENDER_API
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define QUORVEL_RENDER_API __attribute__((visibility("default")))
#else
#define QUORVEL_RENDER_API
#endif

#endif  // QUORVEL_RENDER_EXPORT_HPP_
