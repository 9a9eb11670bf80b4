# The desktop files read the way the desktop reads them: the MIME type through shared-mime-info's own
# update-mime-database, the menu entries and the metainfo as text.
# Run by ctest: cmake -DSOURCE_DIR=... -DWORK=... -DMETAINFO_ID=... -P CheckDesktopMetadata.cmake
set(app ${SOURCE_DIR}/app/wx)
function(expect_line file regex what)
  file(STRINGS ${file} found REGEX "${regex}")
  if(NOT found)
    message(FATAL_ERROR "${file}: ${what} (no line matching '${regex}')")
  endif()
endfunction()
function(value_of file key out)
  file(STRINGS ${file} line REGEX "^${key}=")
  string(REGEX REPLACE "^${key}=" "" value "${line}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# shared-mime-info: the database built from our file gives the mix file's type, its extension and a
# generic icon from the icon naming specification's MIME type icons.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/mime/packages)
file(COPY_FILE ${app}/corvane-control-deck-mime.xml ${WORK}/mime/packages/corvane-control-deck.xml)
# Named as a data folder, so the tool does not warn that nobody reads it.
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK} XDG_DATA_DIRS=${WORK} update-mime-database ${WORK}/mime RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR errors)
  message(FATAL_ERROR "update-mime-database: ${result} ${errors}")
endif()
expect_line(${WORK}/mime/globs2 ":application/x-corvane-deck-mix:\\*\\.cvdck$" "the mix file's extension")
expect_line(${WORK}/mime/generic-icons "^application/x-corvane-deck-mix:audio-x-generic$" "the mix file's generic icon")

# Both programs sit in the same menu, under the same icon.
value_of(${app}/corvane-control-deck.desktop Categories panel_categories)
value_of(${app}/corvane-deck-updater.desktop Categories updater_categories)
if(NOT panel_categories OR NOT panel_categories STREQUAL updater_categories)
  message(FATAL_ERROR "the updater's categories '${updater_categories}' are not the panel's '${panel_categories}'")
endif()
expect_line(${app}/corvane-deck-updater.desktop "^Exec=corvane-deck-updater$" "the updater's command")
expect_line(${app}/corvane-deck-updater.desktop "^Icon=corvane-control-deck$" "the updater's icon")

# AppStream ties the metainfo to the panel's menu entry by its desktop id, and the file is named after
# the component.
set(metainfo ${app}/${METAINFO_ID}.metainfo.xml)
expect_line(${metainfo} "<id>${METAINFO_ID}</id>" "the component id")
expect_line(${metainfo} "<launchable type=\"desktop-id\">corvane-control-deck.desktop</launchable>"
            "the panel's desktop entry as its launchable")
expect_line(${metainfo} "<mediatype>application/x-corvane-deck-mix</mediatype>" "the mix file's type")
file(REMOVE_RECURSE ${WORK})
