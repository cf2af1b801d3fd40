# Runs PROGRAM and passes only when it ended non-zero with a LeakSanitizer report whose stack
# names the leaking slot.
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the leaking program ended with 0: its leak was not reported\n${err}")
endif()
if(NOT err MATCHES "ERROR: LeakSanitizer: detected memory leaks")
  message(FATAL_ERROR "no leak report (exit ${rc}):\n${err}")
endif()
if(NOT err MATCHES "Direct leak of 4096 byte" OR NOT err MATCHES "leakFourKibInASlot")
  message(FATAL_ERROR "the report does not name the leaking slot:\n${err}")
endif()
message(STATUS "the slot's leak was reported (exit ${rc})")
