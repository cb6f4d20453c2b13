# timbrale_require(FOUND WHAT PACKAGE): stops the configuration when FOUND is
# false, with a message that says what is missing and which Debian package
# provides it (tools/packages lists them all; `make deps` installs them).
function(timbrale_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} not found. On Debian it comes with the package ${package}: "
                        "apt-get install ${package}, or `make deps` for all that tools/packages lists.")
  endif()
endfunction()
