# kimbet_web_assets(TARGET SYMBOL FOLDER): packs the front end's output folder FOLDER into an
# asset blob with the tool embed_assets (tools/embed_assets) and links the blob into TARGET
# as SYMBOL, as kimbet_embed does. The blob is packed again whenever a file in FOLDER
# changes, appears or goes away.
function(kimbet_web_assets target symbol folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${folder}/*")
  # The list of the files, rewritten only when it changes: a file that goes away is no
  # dependency any more, but the list then is newer than the blob.
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${target}_${symbol}.files)
  string(REPLACE ";" "\n" lines "${files}\n")
  set(previous "")
  if(EXISTS ${listing})
    file(READ ${listing} previous)
  endif()
  if(NOT previous STREQUAL lines)
    file(WRITE ${listing} "${lines}")
  endif()
  set(blob ${CMAKE_CURRENT_BINARY_DIR}/${target}_${symbol}.assets)
  add_custom_command(OUTPUT ${blob}
    COMMAND embed_assets ${folder} ${blob}
    DEPENDS embed_assets ${listing} ${files}
    COMMENT "Packing the front end of ${folder}"
    VERBATIM)
  add_custom_target(${target}_${symbol} DEPENDS ${blob})
  add_dependencies(${target} ${target}_${symbol})
  kimbet_embed(${target} ${symbol} ${blob})
endfunction()
