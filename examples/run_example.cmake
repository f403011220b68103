# Copies the example schedule into a scratch directory, runs the program there and shows
# the console and every file it wrote, then what nordfalk-check --explain says about the
# same schedule at the same minute: when each of the other entries fires. Called by the
# run-example target.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY "${SCHEDULE}" DESTINATION "${SCRATCH}")
# The run rounds its clock to the nearest second: started in the last second of a minute,
# it could work with the next one. Waiting that second out keeps both in one minute.
string(TIMESTAMP second "%S")
if(second STREQUAL "59")
    execute_process(COMMAND sleep 1)
endif()
string(TIMESTAMP now "%Y-%m-%d %H:%M:%S")
execute_process(COMMAND "${NORDFALK}" WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE status)
message("exit status: ${status}")
file(GLOB written RELATIVE "${SCRATCH}" "${SCRATCH}/*")
list(SORT written)
foreach(name IN LISTS written)
    if(NOT name STREQUAL "nordfalk.cfg")
        file(READ "${SCRATCH}/${name}" content)
        message("==> ${SCRATCH}/${name} <==\n${content}")
    endif()
endforeach()
message("==> nordfalk-check --explain --at '${now}' <==")
execute_process(COMMAND "${CHECK}" --explain --at "${now}" WORKING_DIRECTORY "${SCRATCH}")
