# The gallery's smoke pass: every page and state in en/classic at both sizes and in ja/shield at
# 400x820. Each run must end with status 0 (no page failed, warned or drew one flat colour) and
# write one picture per page, state and size.
# PASS names one of the two passes (they run as two tests side by side).
#   cmake -DGALLERY=<vusk-gallery> -DOUT=<folder> -DPASS=en-classic|ja-shield -P gallery_smoke.cmake
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${GALLERY}" --list OUTPUT_VARIABLE _list RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "vusk-gallery --list failed (${_rc})")
endif()
string(REGEX MATCHALL "\n  @" _states "\n${_list}")
list(LENGTH _states _state_count)
if(_state_count EQUAL 0)
  message(FATAL_ERROR "vusk-gallery --list names no states:\n${_list}")
endif()

function(gallery_pass name sizes_count)
  execute_process(COMMAND "${GALLERY}" --out "${OUT}/${name}" ${ARGN} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gallery pass ${name} failed (${rc}):\n${out}\n${err}")
  endif()
  file(GLOB_RECURSE pngs "${OUT}/${name}/*.png")
  list(LENGTH pngs n)
  math(EXPR want "${_state_count} * ${sizes_count}")
  if(NOT n EQUAL want)
    message(FATAL_ERROR "gallery pass ${name}: ${n} pictures, expected ${want}")
  endif()
  message(STATUS "gallery pass ${name}: ${n} pictures")
endfunction()

if(PASS STREQUAL "en-classic")
  gallery_pass(en-classic 2 --lang en --skin classic --size 900x680,400x820)
elseif(PASS STREQUAL "ja-shield")
  gallery_pass(ja-shield 1 --lang ja --skin shield --size 400x820)
else()
  message(FATAL_ERROR "gallery_smoke.cmake: unknown PASS '${PASS}'")
endif()
