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
  # Reports need the stack's files and lines, which line tables give; full debug info and -O2
  # make the instrumented compile two to three times as slow.
  add_compile_options(-O1 -g1)
endif()

if(VELMORA_FUZZ)
  # Coverage for everything the fuzzers reach; the fuzz programs add the libFuzzer main.
  # A finding of UBSan stops the fuzzer like one of ASan, instead of a line in its output.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  # A finding's stack needs files and lines only.
  add_compile_options(-gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
endif()

# mold links the hundred-odd test programs in a fraction of ld's time.
find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=mold VELMORA_LINKS_WITH_MOLD)
  if(VELMORA_LINKS_WITH_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()
