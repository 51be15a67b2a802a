cmake_minimum_required(VERSION 3.25)
# Puts swfhelper-web.js together: a header, the page's code (page.js) with the module inside it
# and the parts shared with swfhelper-sw.js and swfhelper-play's page (src/bridge: the site's
# storage, site_storage.js; the visitor's boxes, visitor_boxes.js; the runtime's languages,
# runtime_languages.js), all in one function, so that nothing but window.swfhelperWeb is added
# to the page. swfhelper-sw.js is worker.js with the same header, the site's storage and the
# Windows names (windows_names.js).
file(READ ${CORE} core)
file(READ ${PAGE} page)
file(READ ${WORKER} worker)
file(READ ${NAMES} names)
file(READ ${STORAGE} storage)
file(READ ${BOXES} boxes)
file(READ ${LANGUAGES} languages)
# Each part once, at its mark: a missing mark would leave the file without it.
function(put_in text_var mark part_var)
  string(FIND "${${text_var}}" "${mark}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "assemble.cmake: no mark \"${mark}\"")
  endif()
  string(REPLACE "${mark}" "${${part_var}}" text "${${text_var}}")
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()
set(header "/* swfhelper-web ${VERSION}: the helper for Flash movies on a web page. MIT License (LICENSE); see docs/web.md. */\n")
put_in(page "/* the module: swfhelper-core.js */" core)
put_in(page "/* the site's storage: site_storage.js */" storage)
put_in(page "/* the visitor's boxes: visitor_boxes.js */" boxes)
put_in(page "/* the runtime's languages: runtime_languages.js */" languages)
put_in(worker "/* the site's storage: site_storage.js */" storage)
put_in(worker "/* the Windows names: windows_names.js */" names)
file(WRITE ${OUT_PAGE} "${header}${page}")
file(WRITE ${OUT_WORKER} "${header}${worker}")
