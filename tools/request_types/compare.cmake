# Runs TOOL into the folder OUTPUT and fails when a file it wrote differs from the one
# committed under WEB.
set(files services/requests.gen.ts services/replies.ts testing/reply-shapes.gen.ts)
set(written)
foreach(file ${files})
  get_filename_component(name ${file} NAME)
  list(APPEND written ${OUTPUT}/${name})
endforeach()
execute_process(COMMAND ${TOOL} ${written} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "request_types failed with ${status}")
endif()
foreach(file ${files})
  get_filename_component(name ${file} NAME)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}/${name} ${WEB}/${file}
    RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR
      "${WEB}/${file} is not what the core's tables give: copy ${OUTPUT}/${name} over it")
  endif()
endforeach()
