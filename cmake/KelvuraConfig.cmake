# Deployment configuration that the application carries compiled in. The defaults
# point at the stand-in servers on this machine; a deployment sets its own values.
set(KELVURA_ACCOUNT_SERVER "http://127.0.0.1:8090" CACHE STRING "Base address of the account/content server")
set(KELVURA_DETECT_SERVER "http://127.0.0.1:9001" CACHE STRING "Base address of the customer/detection server")
set(KELVURA_POST_KEY "5F3C1A9E7B2D4C6E8A0F1B3D5E7C9A2B" CACHE STRING "Request key of the account/content server (32 upper-case hex digits)")
set(KELVURA_SMS_APP_KEY "kelvura-sms-local" CACHE STRING "Application key of the SMS verification service")
set(KELVURA_SMS_APP_SECRET "kelvura-sms-local-secret" CACHE STRING "Application secret of the SMS verification service")
set(KELVURA_SMS_SERVICE "http://127.0.0.1:8090/sms" CACHE STRING "Address of the SMS verification service")
set(KELVURA_SHARE_APP_KEY "kelvura-share-local" CACHE STRING "Application key of the social-sharing service")
set(KELVURA_WEIBO_APP_KEY "" CACHE STRING "Sina Weibo application key")
set(KELVURA_WEIBO_APP_SECRET "" CACHE STRING "Sina Weibo application secret")
set(KELVURA_WECHAT_APP_ID "" CACHE STRING "WeChat application id")
set(KELVURA_WECHAT_APP_SECRET "" CACHE STRING "WeChat application secret")
set(KELVURA_QQ_APP_ID "" CACHE STRING "QQ application id")
set(KELVURA_QQ_APP_KEY "" CACHE STRING "QQ application key")

set(KELVURA_BUNDLE_DIR "${CMAKE_BINARY_DIR}/bundle")
set(KELVURA_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file(${CMAKE_SOURCE_DIR}/cmake/KelvuraConfig.h.in ${KELVURA_GENERATED_DIR}/KelvuraConfig.h @ONLY)

add_compile_options(-Wall -Wextra)
