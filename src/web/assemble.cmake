cmake_minimum_required(VERSION 3.25)
# Puts swfhelper-web.js together: a header, the page's code (page.js) with the module inside
# it and the runtime's languages rule shared with swfhelper-play (src/bridge/runtime_languages.js),
# all in one function, so that nothing but window.swfhelperWeb is added to the page.
# swfhelper-sw.js is worker.js with the same header and the Windows names (windows_names.js).
file(READ ${CORE} core)
file(READ ${PAGE} page)
file(READ ${WORKER} worker)
file(READ ${NAMES} names)
file(READ ${LANGUAGES} languages)
string(REPLACE "/* the Windows names: windows_names.js */" "${names}" worker "${worker}")
set(header "/* swfhelper-web ${VERSION}: the helper for Flash movies on a web page. MIT License (LICENSE); see docs/web.md. */\n")
string(REPLACE "/* the module: swfhelper-core.js */" "${core}" page "${page}")
string(REPLACE "/* the runtime's languages: runtime_languages.js */" "${languages}" page "${page}")
file(WRITE ${OUT_PAGE} "${header}${page}")
file(WRITE ${OUT_WORKER} "${header}${worker}")
