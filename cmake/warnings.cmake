# Warnings for the project's own targets only, linked PRIVATE so consumers never see them.
add_library(quorvel_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(quorvel_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Wold-style-cast)
  if(QUORVEL_WERROR)
    target_compile_options(quorvel_warnings INTERFACE -Werror)
  endif()
elseif(MSVC)
  target_compile_options(quorvel_warnings INTERFACE /W4 $<$<BOOL:${QUORVEL_WERROR}>:/WX>)
endif()
