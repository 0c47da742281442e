# kimbet_web_assets(TARGET SYMBOL FOLDER [BUILT_BY BUILDER STAMP]): packs the front end's
# output folder FOLDER into an asset blob with the tool embed_assets (tools/embed_assets) and
# links the blob into TARGET as SYMBOL, as kimbet_embed does. The blob is packed again
# whenever a file in FOLDER changes, appears or goes away; a FOLDER that the target BUILDER
# writes at build time is packed again whenever BUILDER touches its STAMP file instead.
function(kimbet_web_assets target symbol folder)
  cmake_parse_arguments(PARSE_ARGV 3 web "" "" "BUILT_BY")
  if(web_BUILT_BY)
    list(GET web_BUILT_BY 0 builder)
    list(GET web_BUILT_BY 1 files)
  else()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${folder}/*")
  endif()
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
  if(web_BUILT_BY)
    add_dependencies(${target}_${symbol} ${builder})
  endif()
  add_dependencies(${target} ${target}_${symbol})
  kimbet_embed(${target} ${symbol} ${blob})
endfunction()
