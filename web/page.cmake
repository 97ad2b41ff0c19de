# The web page: the three programs compiled to WebAssembly, each a module
# factory whose main the page's worker calls over an in-memory file system,
# plus the page itself. Everything lands in web/ of the build tree, ready to publish.
set(QRN_WEB_DIR ${CMAKE_BINARY_DIR}/web)

# Debian's emcc finds its JavaScript optimizer's modules only through
# NODE_PATH; give it the system's module directory when that holds them.
find_path(QRN_NODE_MODULES acorn/package.json
  PATHS /usr/share/nodejs /usr/lib/nodejs /usr/lib/node_modules /usr/local/lib/node_modules
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "Node.js module directory holding acorn, for emcc's optimizer")

foreach(program srcpack srcunpack incpack)
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QRN_WEB_DIR})
  target_link_options(${program} PRIVATE
    -sMODULARIZE=1
    -sEXPORT_NAME=qrn_${program}
    -sINVOKE_RUN=0
    -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1
    -sFORCE_FILESYSTEM=1
    -sENVIRONMENT=worker
    -sEXPORTED_RUNTIME_METHODS=callMain,FS)
  if(QRN_NODE_MODULES)
    set_target_properties(${program} PROPERTIES
      CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${QRN_NODE_MODULES}")
  endif()
endforeach()

set(page_files index.html page.js project.js page.css worker.js project-worker.js explain.js zip.js sw.js manifest.webmanifest
  icon.svg icon-192.png icon-512.png)
set(page_outputs)
foreach(f ${page_files})
  add_custom_command(
    OUTPUT ${QRN_WEB_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_LIST_DIR}/${f} ${QRN_WEB_DIR}/${f}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${f}
    COMMENT "Copying ${f} to the page")
  list(APPEND page_outputs ${QRN_WEB_DIR}/${f})
endforeach()
add_custom_target(web_page ALL DEPENDS ${page_outputs} srcpack srcunpack incpack)
