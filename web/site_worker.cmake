# SPDX-License-Identifier: MIT
# Writes the page's service worker into the site: TEMPLATE (web/sw.js) with
# the site's FILES listed and a version taken from their content, so that
# every build whose files differ gets a worker, and a cache, of its own.
#   cmake -DSITE=DIR -DTEMPLATE=FILE "-DFILES=a;b;..." -P site_worker.cmake
foreach(var SITE TEMPLATE FILES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "site_worker.cmake: ${var} is not set")
  endif()
endforeach()

set(sums "")
set(names "")
foreach(name IN LISTS FILES)
  file(SHA256 ${SITE}/${name} sum)
  string(APPEND sums "${sum}  ${name}\n")
  list(APPEND names "'${name}'")
endforeach()
file(SHA256 ${TEMPLATE} sum)
string(APPEND sums "${sum}  sw.js\n")
string(SHA256 version "${sums}")
string(SUBSTRING ${version} 0 16 TUMBRIX_SITE_VERSION)
list(JOIN names ", " TUMBRIX_SITE_FILES)
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
