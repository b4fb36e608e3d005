# Run by the msi target after wixl (cmake -P): what wixl 0.101 leaves out of
# the package. wixl sets no database code page and stores no text outside
# ASCII, and its summary always names English (1033). So:
#  - the database gets the Russian code page, 1251;
#  - the summary names the platform and Russian, the maker as its author;
#  - a maker outside ASCII is written into the Manufacturer property;
#  - the refusal of a downgrade gets its Russian text before the English one;
#  - the Start-menu shortcut gets its Russian description.
# Input: MSI, MSIBUILD, MSIINFO, PLATFORM (x64 or Intel), MAKER, DOWNGRADE_TEXT,
# SHORTCUT_DESCRIPTION.
foreach(input MSI MSIBUILD MSIINFO PLATFORM MAKER DOWNGRADE_TEXT SHORTCUT_DESCRIPTION)
    if(NOT DEFINED ${input})
        message(FATAL_ERROR "msi-finish.cmake: ${input} is not set")
    endif()
endforeach()

macro(check what)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed on ${MSI}: ${err}")
    endif()
endmacro()

# libmsi's SQL has no escape for a quote.
function(sql_text out text)
    if(text MATCHES "'")
        message(FATAL_ERROR "msi-finish.cmake: a text with ' cannot be written: ${text}")
    endif()
    set(${out} "'${text}'" PARENT_SCOPE)
endfunction()

# A table in the text form msibuild imports: two header lines, then the
# code page and the table's name.
set(tables ${MSI}.tables)
file(REMOVE_RECURSE ${tables})
file(WRITE ${tables}/_ForceCodepage.idt "\r\n\r\n1251\t_ForceCodepage\r\n")
execute_process(COMMAND ${MSIBUILD} ${MSI} -i ${tables}/_ForceCodepage.idt RESULT_VARIABLE rc ERROR_VARIABLE err)
check("msibuild -i _ForceCodepage.idt")
file(REMOVE_RECURSE ${tables})

# msibuild -s sets the subject, author, template and package code together:
# the subject and the package code wixl wrote are read back first.
execute_process(COMMAND ${MSIINFO} suminfo ${MSI} OUTPUT_VARIABLE suminfo RESULT_VARIABLE rc ERROR_VARIABLE err)
check("msiinfo suminfo")
if(NOT suminfo MATCHES "Subject: ([^\n]*)\n")
    message(FATAL_ERROR "${MSI} has no subject")
endif()
set(subject "${CMAKE_MATCH_1}")
if(NOT suminfo MATCHES "Revision number \\(UUID\\): ([^\n]*)\n")
    message(FATAL_ERROR "${MSI} has no package code")
endif()
set(package_code "${CMAKE_MATCH_1}")
execute_process(COMMAND ${MSIBUILD} ${MSI} -s "${subject}" "${MAKER}" "${PLATFORM};1049" "${package_code}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
check("msibuild -s")

if(MAKER MATCHES "[^\t -~]")
    sql_text(maker "${MAKER}")
    execute_process(COMMAND ${MSIBUILD} ${MSI} -q
                    "UPDATE `Property` SET `Value` = ${maker} WHERE `Property` = 'Manufacturer'"
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    check("writing the maker")
endif()

execute_process(COMMAND ${MSIINFO} export ${MSI} LaunchCondition OUTPUT_VARIABLE conditions
                RESULT_VARIABLE rc ERROR_VARIABLE err)
check("msiinfo export LaunchCondition")
if(NOT conditions MATCHES "\nNOT WIX_DOWNGRADE_DETECTED\t([^\r\n]+)")
    message(FATAL_ERROR "${MSI} has no downgrade condition with a message")
endif()
sql_text(message "${DOWNGRADE_TEXT} ${CMAKE_MATCH_1}")
execute_process(COMMAND ${MSIBUILD} ${MSI} -q
                "UPDATE `LaunchCondition` SET `Description` = ${message} WHERE `Condition` = 'NOT WIX_DOWNGRADE_DETECTED'"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
check("writing the downgrade message")

sql_text(description "${SHORTCUT_DESCRIPTION}")
execute_process(COMMAND ${MSIBUILD} ${MSI} -q
                "UPDATE `Shortcut` SET `Description` = ${description} WHERE `Shortcut` = 'VoltraneShortcut'"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
check("writing the shortcut's description")
