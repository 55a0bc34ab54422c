#pragma once
// Test controls of the capture access permission.
#include "platform/capture_access/capture_access.h"

void CaptureAccessSetOffered(bool offered);
void CaptureAccessSetStatus(CaptureMedia media, CaptureAuthorization status);
// The user answers the question asked for media (the status follows); false when none is asked.
bool CaptureAccessAnswer(CaptureMedia media, bool granted);
// Questions asked so far for media.
int CaptureAccessQuestions(CaptureMedia media);
// Authorised, offered, nothing asked.
void CaptureAccessReset();
