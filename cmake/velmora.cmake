# Flags for the project's own targets (not for third-party code).
function(velmora_own_code target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Narrow literals are GBK in the program; sources stay UTF-8. GB18030 encodes every GBK
    # character with the same bytes and also has the few characters (the micro sign of
    # <chrono>) that standard headers put into literals and GBK lacks.
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=GB18030)
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(VELMORA_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # With ASan's instrumentation GCC reports uninitialized reads that are not there (in
    # <regex> and <functional> among others), so -Werror would stop the sanitizer build.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
  if(VELMORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELMORA_FUZZ)
  # Coverage for everything the fuzzers reach; the fuzz programs add the libFuzzer main.
  # A finding of UBSan stops the fuzzer like one of ASan, instead of a line in its output.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
