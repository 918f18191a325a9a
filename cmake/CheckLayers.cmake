# Fails the build when a file of the logic libraries (common/, station/ and smscentre/ outside their
# windows/ folders, smscentre/modem/, web/) includes a widget header: windows belong in windows/ and
# widgets/, and the logic stays testable without a display. The programs' main.cpp make the
# application and are left out. Run as: cmake -DSOURCE_DIR=<project> -P CheckLayers.cmake
file(GLOB logic
    ${SOURCE_DIR}/common/*.h ${SOURCE_DIR}/common/*.cpp
    ${SOURCE_DIR}/station/*.h ${SOURCE_DIR}/station/*.cpp
    ${SOURCE_DIR}/smscentre/*.h ${SOURCE_DIR}/smscentre/*.cpp
    ${SOURCE_DIR}/smscentre/modem/*.h ${SOURCE_DIR}/smscentre/modem/*.cpp
    ${SOURCE_DIR}/web/*.h ${SOURCE_DIR}/web/*.cpp)
list(FILTER logic EXCLUDE REGEX "/main\\.cpp$")
set(widget_include "#include [<\"](widgets/|QtWidgets|Q(Widget|Dialog|Label|PushButton|TableView|TableWidget|ComboBox|LineEdit|Application|MessageBox|MainWindow|AbstractItemView|HeaderView|ProgressBar|GroupBox|StackedWidget|TabWidget|ToolButton|SystemTrayIcon|FileDialog|DateEdit)[>\"])")
set(offending "")
foreach(file IN LISTS logic)
    file(STRINGS ${file} lines REGEX "${widget_include}")
    foreach(line IN LISTS lines)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        string(APPEND offending "\n  ${shown}: ${line}")
    endforeach()
endforeach()
if(offending)
    message(FATAL_ERROR "a logic file includes a widget header (windows go in windows/ or widgets/):${offending}")
endif()
