# Run at install time (cmake -P): copies into DESTINATION every DLL that the given programs and
# plugins import, directly or through each other, when it is found in one of DIRECTORIES; the
# system's own DLLs are not there and stay out. The names come from the import tables, read with
# OBJDUMP, not from a list kept by hand. With STRIP, the copies and the installed FILES lose
# the symbols and debugging sections that loading them never reads, most of their size (MinGW's
# own libstdc++ DLL is 24 MB).
#   -DOBJDUMP=... [-DSTRIP=...] -DDIRECTORIES="a;b" -DDESTINATION=... -DFILES="x.exe;y.dll"
cmake_minimum_required(VERSION 3.22)

function(strip_debugging file)
  if(STRIP)
    execute_process(COMMAND "${STRIP}" --strip-unneeded "${file}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endfunction()

foreach(file IN LISTS FILES)
  strip_debugging("${file}")
endforeach()
set(pending ${FILES})
set(seen "")
while(pending)
  list(POP_FRONT pending file)
  execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE table RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot read the import table of ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${table}")
  foreach(entry IN LISTS imports)
    string(REPLACE "DLL Name: " "" name "${entry}")
    string(TOLOWER "${name}" key)
    if(key IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${key}")
    foreach(folder IN LISTS DIRECTORIES)
      if(EXISTS "${folder}/${name}")
        file(COPY "${folder}/${name}" DESTINATION "${DESTINATION}")
        strip_debugging("${DESTINATION}/${name}")
        list(APPEND pending "${folder}/${name}")
        break()
      endif()
    endforeach()
  endforeach()
endwhile()
