#include "tests/support/TestSupport.h"

#include <QStringList>

TMessageBoxRecorder::TMessageBoxRecorder(MessageAnswer answer) : FAnswer(answer)
{
    SetMessageBoxHook([this](const TMessageBoxCall &call) {
        FCalls.append(call);
        return FAnswer;
    });
}

TMessageBoxRecorder::~TMessageBoxRecorder()
{
    SetMessageBoxHook({});
}

QStringList TMessageBoxRecorder::Texts() const
{
    QStringList texts;
    for (const TMessageBoxCall &call : FCalls)
        texts.append(call.Text);
    return texts;
}
