/*
 * Records message boxes and fills part grids for widget tests.
 */
#include "tests/support/TestSupport.h"

#include <QStringList>

MessageBoxRecorder::MessageBoxRecorder(MessageAnswer answer) : m_answer(answer)
{
    // The hook captures this and reads m_answer on each call, so setAnswer changes the later
    // answers. The destructor removes the hook again.
    setMessageBoxHook([this](const MessageBoxCall &call) {
        m_calls.append(call);
        return m_answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    setMessageBoxHook({});
}

QStringList MessageBoxRecorder::texts() const
{
    QStringList texts;
    for (const MessageBoxCall &call : m_calls)
        texts.append(call.text);
    return texts;
}

void showPartRows(PartsGrid *grid, const QList<FieldValues> &rows)
{
    QList<PartRowValues> partRows;
    for (const FieldValues &row : rows)
        partRows << partRowOf(row);
    grid->setRows(partRowFieldNames(), partRows);
}
