# The native twin of the Windows bit-exactness program: the Windows suite
# compares its output with the DLL's under wine (tests/windows/CMakeLists.txt).
add_executable(export_bits ${CMAKE_CURRENT_LIST_DIR}/export_bits.c)
target_link_libraries(export_bits PRIVATE ${CMAKE_DL_LIBS} m)
set_target_properties(export_bits PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/windows)
add_dependencies(export_bits qvn_custom_lumora)
