# Shared helpers for the module, test and tool targets.

# vusk_app_module(<folder> [DEPS <targets...>])
# Every .cpp under app/<folder>/ becomes part of the static library app_<folder>;
# headers are included as "<folder>/<file>.h" from app/.
function(vusk_app_module folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       "${VUSK_SOURCE_DIR}/app/${folder}/*.cpp" "${VUSK_SOURCE_DIR}/app/${folder}/*.h")
  # A subfolder with its own CMakeLists.txt is a module of its own: leave its files out.
  file(GLOB_RECURSE _sublists CONFIGURE_DEPENDS "${VUSK_SOURCE_DIR}/app/${folder}/*/CMakeLists.txt")
  foreach(_sub IN LISTS _sublists)
    get_filename_component(_subdir "${_sub}" DIRECTORY)
    list(FILTER _srcs EXCLUDE REGEX "^${_subdir}/")
  endforeach()
  set(_target "app_${folder}")
  string(REPLACE "/" "_" _target "${_target}")
  add_library(${_target} STATIC ${_srcs})
  target_include_directories(${_target} PUBLIC "${VUSK_SOURCE_DIR}/app")
  target_link_libraries(${_target} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY VUSK_APP_MODULES ${_target})
endfunction()

# vusk_add_test(<name> [PLAIN] [SCENES] [TIMEOUT <seconds>] LABELS <labels...>
#               SOURCES <files...> DEPS <targets...> [ENV <NAME=value...>])
# PLAIN: a plain GoogleTest main without Qt (helper service, platform layer). SCENES: a program
# without the ui label whose cases still draw Qt Quick windows (the shell's root view), unwound
# under the sanitisers like the ui programs. TIMEOUT: each case's limit (120 s unless given).
# ENV: more of the cases' environment.
# One GoogleTest executable; each test case becomes one CTest entry carrying the labels.
function(vusk_add_test name)
  cmake_parse_arguments(ARG "PLAIN;SCENES" "TIMEOUT" "LABELS;SOURCES;DEPS;ENV" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # The sanitiser build runs every program but the gallery's (the gallery draws every page of
  # every skin; the screens' own programs load those pages under the sanitisers already).
  if(VUSK_SANITIZE AND "gallery" IN_LIST ARG_LABELS)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} vusk_test_support)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_PLAIN)
    # No Qt: for the helper service and the platform layer.
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} vusk_test_support_plain)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} vusk_test_support)
  endif()
  set(_asan "detect_leaks=1:abort_on_error=0:halt_on_error=1")
  if("ui" IN_LIST ARG_LABELS OR ARG_SCENES)
    # Qt's libraries keep no frame pointers, so the fast unwinder's allocation stacks end at the
    # first Qt frame; the leak suppressions name Qt's own functions deeper in the stack.
    string(APPEND _asan ":fast_unwind_on_malloc=0")
  endif()
  if("Qt6::WebEngineQuick" IN_LIST ARG_DEPS)
    # The web engine frees some of its own objects through a base of another size; its
    # library is built without the sanitisers, so that is its own, not ours, to mend.
    # Its leak reports come from the engine's stripped frames, which no suppression can name:
    # LeakSanitizer is off for these programs only, the address checks stay on.
    string(APPEND _asan ":new_delete_type_mismatch=0:detect_leaks=0")
  endif()
  set(_env
      "QT_QPA_PLATFORM=offscreen"
      "ASAN_OPTIONS=${_asan}"
      "LSAN_OPTIONS=suppressions=${VUSK_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
      "VUSK_TESTBED_BIN=${CMAKE_BINARY_DIR}/bin" ${ARG_ENV})
  # The programs the sanitiser stage of ./test.sh also runs whole, in one process each.
  if(NOT "ui" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY VUSK_WHOLE_RUN_TESTS ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}.")
  # The discovery script flattens list-valued properties, so labels and environment are set
  # by a script of our own that runs after it, on every test the executable listed.
  set(_props "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  # The suites tests/lsan_open.txt names run without the leak check (known faults still open).
  file(STRINGS "${VUSK_SOURCE_DIR}/tests/lsan_open.txt" _open REGEX "^[A-Za-z]")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                         "${VUSK_SOURCE_DIR}/tests/lsan_open.txt")
  list(JOIN _open "|" _open)
  string(REPLACE "detect_leaks=1" "detect_leaks=0" _env_open "${_env}")
  set(_open_cases "")
  if(_open)
    string(CONCAT _open_cases
           "  foreach(t IN LISTS ${name}_TESTS)\n"
           "    if(t MATCHES \"^${name}\\\\.([A-Za-z0-9_]+/)?(${_open})\\\\.\")\n"
           "      set_tests_properties(\${t} PROPERTIES ENVIRONMENT \"${_env_open}\")\n"
           "    endif()\n"
           "  endforeach()\n")
  endif()
  file(WRITE "${_props}"
       "if(DEFINED ${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\"\n"
       "    ENVIRONMENT \"${_env}\" TIMEOUT ${ARG_TIMEOUT})\n"
       "${_open_cases}"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_props}")
endfunction()

# vusk_run_serial(<exe> <regex>)
# The cases of <exe> whose names match <regex> run alone: they drive real processes against
# real-time windows, which a fully loaded machine could otherwise stretch past their limits.
function(vusk_run_serial name regex)
  set(_serial "${CMAKE_CURRENT_BINARY_DIR}/${name}_serial.cmake")
  file(WRITE "${_serial}"
       "foreach(t IN LISTS ${name}_TESTS)\n"
       "  if(t MATCHES \"${regex}\")\n"
       "    set_tests_properties(\${t} PROPERTIES RUN_SERIAL TRUE)\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_serial}")
endfunction()

# vusk_screen_tests(<screen> DEPS <targets...>)
# A screen folder's tests (tests/screens/<screen>/*_test.cpp): the view-models without a scene
# in test_screens_<screen>, the *_qml_test.cpp files loading its pages offscreen in
# test_screens_<screen>_qml (label ui: left out of the sanitiser run). Both run against the
# stand-in core with the core tests' support.
function(vusk_screen_tests screen)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _plain CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  set(_qml ${_plain})
  list(FILTER _plain EXCLUDE REGEX "_qml_test\\.cpp$")
  list(FILTER _qml INCLUDE REGEX "_qml_test\\.cpp$")
  foreach(_kind IN ITEMS plain qml)
    if(_kind STREQUAL "plain")
      set(_name test_screens_${screen})
      set(_labels screens_${screen})
      set(_srcs ${_plain})
    else()
      set(_name test_screens_${screen}_qml)
      set(_labels screens_${screen} ui)
      set(_srcs ${_qml})
    endif()
    if(_srcs)
      vusk_add_test(${_name} LABELS ${_labels}
                    SOURCES ${_srcs} "${VUSK_SOURCE_DIR}/tests/core/core_test_support.cpp"
                    DEPS ${ARG_DEPS} vusk_testbed_core vusk_testbed_http vusk_testbed_panel
                         Qt6::Network Qt6::Quick Qt6::Test QCoro6::Network)
      target_include_directories(${_name} PRIVATE "${VUSK_SOURCE_DIR}/tests/core")
      add_dependencies(${_name} VuskCore)
      target_compile_definitions(${_name} PRIVATE VUSK_CORE_EXE="$<TARGET_FILE:VuskCore>")
    endif()
  endforeach()
endfunction()
