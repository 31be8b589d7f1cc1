// Texts that several IVPT views share.
export const BALANCED_TITLE = '平衡数据：所有供体在T组和R组都有相同数量的重复'
export const UNBALANCED_TITLE = '非平衡数据：供体在T组和R组的重复数量不完全相同'
export const SWR_HELP = '参比制剂组内变异：≥0.294 时使用 SABE 方法，<0.294 时使用 ABE 方法'
export const POINT_HELP = '点估计值：受试制剂与参比制剂的比值，应在 0.80-1.25 范围内'
export const CI_HELP = '90% 置信区间应完全落在 [0.80, 1.25] 范围内才能通过生物等效性评估'
export const UB_HELP = '高变异药物的 SABE 上界必须 ≤ 0 才能通过评估'
