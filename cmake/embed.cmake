# Writes an assembly file that pulls every file under UI_DIR into the executable
# with .incbin and lays out a table of names and sizes (see localapi/embedded.cpp).
# A file with a "<name>.gz" under GZIP_DIR is embedded as that gzip stream.
# Arguments: UI_DIR, GZIP_DIR, OUTPUT, FORMAT (elf or coff).
file(GLOB_RECURSE files RELATIVE "${UI_DIR}" "${UI_DIR}/*")
list(SORT files)

if(FORMAT STREQUAL "coff")
  set(rodata ".section .rdata,\"dr\"")
  set(table ".section .rdata,\"dr\"")
  set(tail "")
else()
  set(rodata ".section .rodata")
  # The table holds addresses, which need relocating in a position-independent executable.
  set(table ".section .data.rel.ro,\"aw\"")
  set(tail ".section .note.GNU-stack,\"\",@progbits\n")
endif()

function(asm_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(body "${rodata}\n")
set(records "")
set(i 0)
foreach(f IN LISTS files)
  file(SIZE "${UI_DIR}/${f}" plain_size)
  if(GZIP_DIR AND EXISTS "${GZIP_DIR}/${f}.gz")
    asm_string(path "${GZIP_DIR}/${f}.gz")
    set(encoding 1)
  else()
    asm_string(path "${UI_DIR}/${f}")
    set(encoding 0)
  endif()
  asm_string(name "${f}")
  string(APPEND body ".balign 16\nzavu_ui_data_${i}:\n.incbin ${path}\nzavu_ui_data_end_${i}:\n")
  string(APPEND body "zavu_ui_name_${i}:\n.ascii ${name}\nzavu_ui_name_end_${i}:\n")
  string(APPEND records ".quad zavu_ui_name_${i}, zavu_ui_name_end_${i} - zavu_ui_name_${i}, zavu_ui_data_${i}, zavu_ui_data_end_${i} - zavu_ui_data_${i}, ${encoding}, ${plain_size}\n")
  math(EXPR i "${i} + 1")
endforeach()

set(text "${body}${table}\n.balign 8\n.globl zavu_ui_files\nzavu_ui_files:\n${records}.quad 0, 0, 0, 0, 0, 0\n")
string(APPEND text ".globl zavu_ui_file_count\nzavu_ui_file_count:\n.quad ${i}\n${tail}")

# Rewrite only on change so that an unchanged tree does not relink.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
