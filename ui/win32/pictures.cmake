# The core picture decoded at build time (predecode_picture.py) into a C++
# source of premultiplied pixels: the Win32 front-end draws it with a blit,
# and the native tests check the decoding against Qt's. python3 with its
# standard library is all it needs.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Sets ${out_var} to the generated source, made in the calling directory.
function(voltrane_picture_data out_var)
    set(script ${PROJECT_SOURCE_DIR}/ui/win32/predecode_picture.py)
    set(natural ${PROJECT_SOURCE_DIR}/resources/inductor.png)
    set(double ${PROJECT_SOURCE_DIR}/resources/inductor@2x.png)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/picturedata.cpp)
    add_custom_command(OUTPUT ${output}
        COMMAND Python3::Interpreter ${script} ${output} kInductorPicture=${natural} kInductorPicture2x=${double}
        DEPENDS ${script} ${natural} ${double}
        COMMENT "Decoding the core picture"
        VERBATIM)
    set(${out_var} ${output} PARENT_SCOPE)
endfunction()
