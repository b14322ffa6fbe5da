# Compiles the numbered .sql files into the server, so a running server never depends on where
# its source tree is. Adding or editing a file re-runs the configuration.
function(korrowin_embed_migrations folder output)
  file(GLOB files CONFIGURE_DEPENDS ${folder}/*.sql)
  list(SORT files)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
  set(entries "")
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    file(READ ${file} sql)
    string(APPEND entries "    {\"${name}\", R\"korrowin_sql(${sql})korrowin_sql\"},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT [[
#include "core/db/migrations.h"

namespace korrowin::server::db {

const std::vector<Migration>& embeddedMigrationFiles() {
    static const std::vector<Migration> files{
@entries@    };
    return files;
}

} // namespace korrowin::server::db
]] @ONLY)
endfunction()
