# Sanitizer builds for the whole tree.
if(LUMO_BUILD_FUZZERS)
  # The fuzz tree: every library carries libFuzzer's coverage and the
  # sanitizers, so a fuzzer sees the code it reaches wherever it lies, and a
  # report of undefined behaviour ends the run.
  if(NOT LUMO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "LUMO_BUILD_FUZZERS brings its own sanitizers: leave LUMO_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LUMO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(LUMO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT LUMO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LUMO_SANITIZE must be empty, 'address' or 'thread'")
endif()
