#ifndef QUORVEL_QUORVEL_HPP_
#define QUORVEL_QUORVEL_HPP_

/// \file
/// \brief The whole public API in one include.
///
/// Declares nothing itself: what each part throws and what may be shared between threads is
/// said in the part's own header.

#include "quorvel/check/map_check.hpp"
#include "quorvel/check/map_examination.hpp"
#include "quorvel/data/map_file.hpp"
#include "quorvel/data/tag_data.hpp"
#include "quorvel/data/tags.hpp"
#include "quorvel/describe/descriptions.hpp"
#include "quorvel/diff/map_diff.hpp"
#include "quorvel/error.hpp"
#include "quorvel/export.hpp"
#include "quorvel/extract/extract_paths.hpp"
#include "quorvel/extract/extraction.hpp"
#include "quorvel/extract/output_folder.hpp"
#include "quorvel/fields/field_values.hpp"
#include "quorvel/filter/glob.hpp"
#include "quorvel/filter/tag_filter.hpp"
#include "quorvel/hash/sha256.hpp"
#include "quorvel/hash/tag_hash.hpp"
#include "quorvel/interruption.hpp"
#include "quorvel/io/binary_reader.hpp"
#include "quorvel/io/file_stream.hpp"
#include "quorvel/io/little_endian.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/io/stream.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"
#include "quorvel/map/format.hpp"
#include "quorvel/map/map.hpp"
#include "quorvel/map/map_header_info.hpp"
#include "quorvel/map/map_index_header_info.hpp"
#include "quorvel/map/map_object_info.hpp"
#include "quorvel/map/string_column.hpp"
#include "quorvel/text/visible_text.hpp"
#include "quorvel/version.hpp"

#endif  // QUORVEL_QUORVEL_HPP_
