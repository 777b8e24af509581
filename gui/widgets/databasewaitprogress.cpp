#include "databasewaitprogress.h"

#include "db/database.h"
#include "gui/widgets/workprogress.h"

void DatabaseWaitProgress::install(Database *database)
{
    // Shared by the two calls, and gone with the database's handler.
    const std::shared_ptr<DatabaseWaitProgress> display(new DatabaseWaitProgress);
    database->setWaitHandler([display]() { display->waiting(); }, [display]() { display->ended(); });
}

DatabaseWaitProgress::DatabaseWaitProgress() = default;

DatabaseWaitProgress::~DatabaseWaitProgress() = default;

void DatabaseWaitProgress::waiting()
{
    // No parent: the wait belongs to whichever window began the save, the
    // main window or a dialog, and the window comes up over it.
    if (!m_progress)
        m_progress = std::make_unique<WorkProgress>(
            nullptr, tr("Odotetaan toista ohjelmaa, joka käyttää yrityksen tietokantaa…"), 0);
    m_progress->serve();
}

void DatabaseWaitProgress::ended()
{
    m_progress.reset();
}
