#ifndef QUORVEL_QUORVEL_HPP_
#define QUORVEL_QUORVEL_HPP_

#include "quorvel/error.hpp"
#include "quorvel/io/binary_reader.hpp"
#include "quorvel/io/file_stream.hpp"
#include "quorvel/io/little_endian.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/io/stream.hpp"
#include "quorvel/map/map.hpp"
#include "quorvel/map/map_header_info.hpp"
#include "quorvel/map/map_index_header_info.hpp"
#include "quorvel/map/map_object_info.hpp"
#include "quorvel/version.hpp"

#endif  // QUORVEL_QUORVEL_HPP_
