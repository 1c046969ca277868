// The registry's current user lives with the model layer, which builds the rights object.
#include "Model_ServiceLocator.h"

#include "KVCurUserRight.h"
#include "KVUser.h"

void Model_ServiceLocator::setCurrentUser(KVUser *user)
{
    if (s_pCurrentUser) {
        KVUser *old = s_pCurrentUser;
        s_pCurrentUser = nullptr;
        old->setParent(nullptr);
        delete old;
    }
    if (s_pCurUserRight) {
        KVCurUserRight *old = s_pCurUserRight;
        s_pCurUserRight = nullptr;
        old->setParent(nullptr);
        delete old;
    }
    s_pCurrentUser = user;
    if (user) {
        user->setParent(nullptr);
        s_pCurUserRight = new KVCurUserRight(user);
    }
}
