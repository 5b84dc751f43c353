# Runs HOST with the arguments ARGS (a list) and fails unless it exits with
# EXPECT after one line on standard error.
execute_process(COMMAND ${HOST} ${ARGS} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 20)
string(REGEX MATCHALL "\n" lines "${err}")
list(LENGTH lines count)
if(NOT rc STREQUAL "${EXPECT}" OR NOT count EQUAL 1)
  message(FATAL_ERROR "exit ${rc} (expected ${EXPECT}), ${count} line(s): ${err}")
endif()
