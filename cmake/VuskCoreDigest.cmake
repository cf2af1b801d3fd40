# Writes the header that names the SHA-256 of the core this build ships: the fixed digest when
# the configuration gives one (VUSK_CORE_SHA256), else the digest of the core executable beside
# the client (the stand-in core the build makes, or a real core placed there in its stead). The
# header is replaced only when the digest changes, so only its two readers build again.
#   cmake -DFIXED_DIGEST=<hex or empty> -DCORE_FILE=<path> -DOUTPUT=<header> -P VuskCoreDigest.cmake
if(FIXED_DIGEST)
  set(_digest "${FIXED_DIGEST}")
elseif(EXISTS "${CORE_FILE}")
  file(SHA256 "${CORE_FILE}" _digest)
else()
  set(_digest "")
endif()
string(TOLOWER "${_digest}" _digest)
string(LENGTH "${_digest}" _length)
if(NOT _digest MATCHES "^[0-9a-f]*$" OR NOT (_length EQUAL 0 OR _length EQUAL 64))
  message(FATAL_ERROR "VUSK_CORE_SHA256 is not a SHA-256 in hexadecimal: ${FIXED_DIGEST}")
endif()
set(_text "#pragma once\n// Made by the build: the SHA-256 of the core executable it ships.\n")
string(APPEND _text "#define VUSK_SHIPPED_CORE_SHA256 \"${_digest}\"\n")
get_filename_component(_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${_dir}")
file(WRITE "${OUTPUT}.new" "${_text}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
