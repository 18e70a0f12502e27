#include "tests/support/TestSupport.h"

#include <QStringList>

TMessageBoxRecorder::TMessageBoxRecorder(MessageAnswer answer) : m_answer(answer)
{
    SetMessageBoxHook([this](const MessageBoxCall &call) {
        m_calls.append(call);
        return m_answer;
    });
}

TMessageBoxRecorder::~TMessageBoxRecorder()
{
    SetMessageBoxHook({});
}

QStringList TMessageBoxRecorder::Texts() const
{
    QStringList texts;
    for (const MessageBoxCall &call : m_calls)
        texts.append(call.Text);
    return texts;
}

void ShowPartRows(PartsGrid *grid, const QList<TFieldValues> &rows)
{
    QList<PartRowValues> partRows;
    for (const TFieldValues &row : rows)
        partRows << PartRowOf(row);
    grid->SetRows(PartRowFieldNames(), partRows);
}
